perf loops.zyl 3
