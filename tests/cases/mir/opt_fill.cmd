mir opt_fill.zyl
