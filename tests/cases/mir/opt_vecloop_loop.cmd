mir opt_vecloop.zyl
