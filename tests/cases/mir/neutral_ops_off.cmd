mir ../run/optimiser/neutral_ops.zyl
