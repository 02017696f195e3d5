mir --passes constfold fold_shifts.mir
