mir slice_len_off.zyl
