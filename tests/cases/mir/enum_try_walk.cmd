mir ../run/memory/enum_try_walk.zyl "$ZYL_ROOT/compiler/rt/native"
