mir ../run/par/split_wide.zyl "$ZYL_ROOT/compiler/rt/native"
