mir ../run/memory/getter_lend.zyl "$ZYL_ROOT/compiler/rt/native"
