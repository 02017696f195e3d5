mir record_args_share.zyl
