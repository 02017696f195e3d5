mir par_split_late.zyl "$ZYL_ROOT/compiler/rt/native"
