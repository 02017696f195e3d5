mir incl_for_sized.zyl "$ZYL_ROOT/compiler/rt/native"
