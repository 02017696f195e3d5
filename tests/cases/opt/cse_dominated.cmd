mir --passes constfold cse_dominated.mir
