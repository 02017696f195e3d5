mir early_free_place.zyl "$ZYL_ROOT/compiler/rt/native"
