mir ../run/optimiser/elem_ranges.zyl "$ZYL_ROOT/compiler/rt/native"
