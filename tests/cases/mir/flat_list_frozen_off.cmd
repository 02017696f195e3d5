mir ../run/memory/flat_list_frozen.zyl
