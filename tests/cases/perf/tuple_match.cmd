perf --explain total tuple_match.zyl
