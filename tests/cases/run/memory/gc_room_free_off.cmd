run gc_room_free.zyl
