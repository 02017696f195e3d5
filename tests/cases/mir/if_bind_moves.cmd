mir ../run/memory/if_bind_moves.zyl
