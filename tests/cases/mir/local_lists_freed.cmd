mir ../run/memory/local_lists_freed.zyl "$ZYL_ROOT/compiler/rt/native"
