mir opt_pure.zyl
