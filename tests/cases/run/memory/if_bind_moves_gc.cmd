run if_bind_moves.zyl
