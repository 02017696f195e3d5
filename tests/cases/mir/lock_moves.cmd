mir ../run/tasks/lock_moves.zyl "$ZYL_ROOT/compiler/rt/native"
