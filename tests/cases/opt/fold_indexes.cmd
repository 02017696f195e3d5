mir --passes addrfold fold_indexes.mir
