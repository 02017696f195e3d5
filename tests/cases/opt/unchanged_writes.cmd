mir --passes setback unchanged_writes.mir
