mir opt_pairs.zyl
