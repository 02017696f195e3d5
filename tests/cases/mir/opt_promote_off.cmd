mir opt_promote.zyl
