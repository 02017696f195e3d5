mir ../run/optimiser/elem_share.zyl
