mir pair_walk.zyl
