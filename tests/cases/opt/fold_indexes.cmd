mir --passes fold fold_indexes.mir
