mir ../run/memory/json_set_owned.zyl "$ZYL_ROOT/compiler/rt/native"
