run piece_edges.zyl
