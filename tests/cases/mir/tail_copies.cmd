mir tail_copies.zyl
