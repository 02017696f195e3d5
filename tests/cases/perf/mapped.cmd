perf --explain scale mapped.zyl
