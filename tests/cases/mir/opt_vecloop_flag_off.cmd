mir opt_vecloop_flag.zyl
