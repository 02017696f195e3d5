mir ../run/collections/map_first_entry.zyl
