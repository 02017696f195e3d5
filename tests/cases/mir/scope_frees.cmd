mir ../run/memory/scope_frees.zyl "$ZYL_ROOT/compiler/rt/native"
