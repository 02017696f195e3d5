mir tuple_cmp.zyl
