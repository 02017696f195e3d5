mir ../run/memory/sorted_frees.zyl "$ZYL_ROOT/compiler/rt/native"
