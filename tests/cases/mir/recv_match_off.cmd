mir ../run/memory/recv_match.zyl "$ZYL_ROOT/compiler/rt/native"
