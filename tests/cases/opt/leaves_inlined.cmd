mir --passes leaves leaves_inlined.mir
