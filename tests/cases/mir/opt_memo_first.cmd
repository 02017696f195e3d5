mir opt_unroll.zyl
