mir gc_room_free.zyl "$ZYL_ROOT/compiler/rt/native"
