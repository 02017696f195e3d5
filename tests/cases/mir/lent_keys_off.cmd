mir ../run/memory/lent_keys.zyl "$ZYL_ROOT/compiler/rt/native"
