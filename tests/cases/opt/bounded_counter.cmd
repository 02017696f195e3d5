mir --passes constfold bounded_counter.mir
