mir --passes fold fold_constants.mir
