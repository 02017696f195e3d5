mir list_leaf_storage.zyl
