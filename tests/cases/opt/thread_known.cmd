mir --passes simplify thread_known.mir
