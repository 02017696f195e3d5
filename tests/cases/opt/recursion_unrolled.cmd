mir --passes unroll recursion_unrolled.mir
