mir take_root_key.zyl "$ZYL_ROOT/compiler/rt/native"
