mir --passes constfold u64_halves.mir
