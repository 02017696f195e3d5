mir --passes constfold fdiv_pow2.mir
