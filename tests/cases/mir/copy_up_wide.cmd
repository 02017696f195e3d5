mir copy_up_wide.zyl "$ZYL_ROOT/compiler/rt/native"
