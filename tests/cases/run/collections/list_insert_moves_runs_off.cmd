run list_insert_moves.zyl
