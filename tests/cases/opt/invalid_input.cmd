mir --passes constfold invalid_input.mir
