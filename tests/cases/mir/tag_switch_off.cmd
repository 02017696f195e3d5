mir ../run/optimiser/tag_switch.zyl
