mir ../run/tasks/with_set_undo.zyl "$ZYL_ROOT/compiler/rt/native"
