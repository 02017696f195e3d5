run mutex_turns.zyl
