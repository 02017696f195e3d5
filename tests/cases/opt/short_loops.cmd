mir --passes shortloops short_loops.mir
