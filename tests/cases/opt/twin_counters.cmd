mir --passes twins twin_counters.mir
