perf --x hello.zyl
