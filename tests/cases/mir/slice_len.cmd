mir slice_len.zyl
