mir ../run/memory/closure_shares.zyl "$ZYL_ROOT/compiler/rt/native"
