perf --explain picks picks.zyl
