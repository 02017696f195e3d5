run track_loops.zyl
