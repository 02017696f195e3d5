run mut_self_shares.zyl
