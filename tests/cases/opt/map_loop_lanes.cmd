mir --passes vmap map_loop_lanes.mir
