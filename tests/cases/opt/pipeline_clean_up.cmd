mir --passes simplify,constfold,simplify,recurse pipeline_clean_up.mir
