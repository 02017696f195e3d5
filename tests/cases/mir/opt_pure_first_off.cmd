mir opt_pure_first.zyl
