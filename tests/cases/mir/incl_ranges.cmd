mir incl_ranges.zyl "$ZYL_ROOT/compiler/rt/native"
