mir --passes fold bounded_counter.mir
