run list_insert_narrow.zyl
