mir --passes simplify,fold,simplify,recurse pipeline_clean_up.mir
