mir ../run/collections/fresh_copies.zyl "$ZYL_ROOT/compiler/rt/native"
