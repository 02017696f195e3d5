run set_ops_sized.zyl
