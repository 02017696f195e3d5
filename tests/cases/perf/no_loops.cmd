perf --explain flat loops.zyl
