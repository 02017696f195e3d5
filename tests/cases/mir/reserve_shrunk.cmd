mir reserve_shrunk.zyl "$ZYL_ROOT/compiler/rt/native"
