mir split_allocs.zyl "$ZYL_ROOT/compiler/rt/native"
