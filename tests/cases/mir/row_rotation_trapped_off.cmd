mir ../run/optimiser/row_rotation.zyl
