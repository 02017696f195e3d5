mir tuple_params.zyl
