perf --explain spin loops.zyl
