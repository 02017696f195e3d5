perf --explain pairs sift.zyl
