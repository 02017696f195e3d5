mir ../run/memory/sorted_taken.zyl "$ZYL_ROOT/compiler/rt/native"
