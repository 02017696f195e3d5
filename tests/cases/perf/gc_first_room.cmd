run gc_first_room.zyl
