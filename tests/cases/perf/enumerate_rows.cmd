perf --explain fill enumerate_rows.zyl
