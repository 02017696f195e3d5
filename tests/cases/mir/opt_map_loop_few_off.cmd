mir opt_map_loop.zyl
