mir opt_fwd_clean.zyl
