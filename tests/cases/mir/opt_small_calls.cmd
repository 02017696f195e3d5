mir opt_small_calls.zyl
