mir --passes ivdiff counter_differences.mir
