mir --passes bitloops bit_loops.mir
