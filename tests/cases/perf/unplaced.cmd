perf --explain fill unplaced.zyl
