mir for_param_shares.zyl
