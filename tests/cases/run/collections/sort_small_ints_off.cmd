run sort_small_ints.zyl
