mir fresh_tail_moves.zyl "$ZYL_ROOT/compiler/rt/native"
