perf --explain gather sift.zyl
