perf --explain -sum loops.zyl
