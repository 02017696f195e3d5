perf --explain count compare.zyl
