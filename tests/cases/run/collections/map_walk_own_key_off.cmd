run map_walk_own_key.zyl
