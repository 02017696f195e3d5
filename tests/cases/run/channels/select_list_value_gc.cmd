run select_list_value.zyl
