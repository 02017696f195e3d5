mir ../run/memory/mut_self_shares.zyl "$ZYL_ROOT/compiler/rt/native"
