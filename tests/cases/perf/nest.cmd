perf --explain nest loops.zyl
