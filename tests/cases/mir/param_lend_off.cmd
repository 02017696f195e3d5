mir ../run/memory/param_lend.zyl "$ZYL_ROOT/compiler/rt/native"
