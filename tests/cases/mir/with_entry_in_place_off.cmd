mir with_entry_in_place.zyl "$ZYL_ROOT/compiler/rt/native"
