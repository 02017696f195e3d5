mir --passes allocsink allocs_sunk.mir
