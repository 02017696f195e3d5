mir opt_ranges.zyl
