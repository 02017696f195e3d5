mir ../run/memory/loop_frees.zyl "$ZYL_ROOT/compiler/rt/native"
