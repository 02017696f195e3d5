mir --passes dropwide wide_unused_dropped.mir
