mir ../run/memory/take_arms.zyl "$ZYL_ROOT/compiler/rt/native"
