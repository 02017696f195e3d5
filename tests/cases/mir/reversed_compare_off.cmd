mir ../run/collections/reversed_compare.zyl "$ZYL_ROOT/compiler/rt/native"
