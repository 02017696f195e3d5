mir ../run/optimiser/map_record_lists.zyl
