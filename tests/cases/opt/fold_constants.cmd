mir --passes constfold fold_constants.mir
