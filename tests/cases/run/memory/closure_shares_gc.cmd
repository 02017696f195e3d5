run closure_shares.zyl
