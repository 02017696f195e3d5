mir opt_interchange.zyl
