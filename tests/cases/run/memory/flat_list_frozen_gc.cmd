run flat_list_frozen.zyl
