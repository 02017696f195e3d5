mir --passes simplify,nosuch pipeline_clean_up.mir
