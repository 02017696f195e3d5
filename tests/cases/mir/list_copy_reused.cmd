mir list_copy_reused.zyl "$ZYL_ROOT/compiler/rt/native"
