run ref_args_copy.zyl
