mir --passes nonnegargs,constfold nonneg_params.mir
