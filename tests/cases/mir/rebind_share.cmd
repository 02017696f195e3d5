mir ../run/memory/rebind_shares.zyl
