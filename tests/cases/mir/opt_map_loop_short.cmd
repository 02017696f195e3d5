mir opt_map_loop_short.zyl
