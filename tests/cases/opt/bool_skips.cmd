mir --passes byteskip bool_skips.mir
