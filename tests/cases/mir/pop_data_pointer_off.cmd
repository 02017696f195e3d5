mir pop_data_pointer.zyl "$ZYL_ROOT/compiler/rt/native"
