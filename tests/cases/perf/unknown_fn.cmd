perf --explain nothing loops.zyl
