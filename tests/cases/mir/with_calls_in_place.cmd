mir with_calls_in_place.zyl "$ZYL_ROOT/compiler/rt/native"
