mir ../run/memory/copy_frozen.zyl "$ZYL_ROOT/compiler/rt/native"
