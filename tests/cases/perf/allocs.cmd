perf --explain widths allocs.zyl
