perf --explain grow loops.zyl
