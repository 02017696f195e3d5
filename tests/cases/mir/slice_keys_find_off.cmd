mir slice_keys.zyl
