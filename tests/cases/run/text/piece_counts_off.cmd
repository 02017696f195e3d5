run piece_counts.zyl
