run track_stack.zyl
