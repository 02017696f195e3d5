mir --passes simplify,inline pipeline_clean_up.mir
