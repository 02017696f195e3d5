run rebind_shares.zyl
