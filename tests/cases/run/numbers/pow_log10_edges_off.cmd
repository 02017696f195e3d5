run pow_log10_edges.zyl
