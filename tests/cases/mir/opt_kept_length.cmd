mir opt_kept_length.zyl
