run with_quiet_walk.zyl
