mir ../run/optimiser/literal_extremes.zyl
