mir ../run/tasks/with_pop_undo.zyl "$ZYL_ROOT/compiler/rt/native"
