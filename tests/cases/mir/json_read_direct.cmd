mir json_read_direct.zyl "$ZYL_ROOT/compiler/rt/native"
