mir divrem_pairs.zyl
