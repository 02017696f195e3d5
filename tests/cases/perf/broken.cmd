perf --explain main broken.zyl
