mir ../run/optimiser/nonneg_elems.zyl "$ZYL_ROOT/compiler/rt/native"
