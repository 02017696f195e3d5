mir --passes lateinline records_inlined_late.mir
