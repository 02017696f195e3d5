mir tuple_le.zyl
