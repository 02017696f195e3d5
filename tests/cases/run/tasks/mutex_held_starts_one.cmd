run mutex_held_starts.zyl
