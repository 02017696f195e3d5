run slice_give.zyl
