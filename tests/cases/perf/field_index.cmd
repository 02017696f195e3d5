perf --explain relax edges.zyl
