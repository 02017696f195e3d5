run sort_by_int_keys.zyl
