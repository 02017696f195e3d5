perf --explain sum
