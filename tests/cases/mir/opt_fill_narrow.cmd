mir opt_fill_narrow.zyl
