mir ../run/optimiser/closure_calls.zyl
