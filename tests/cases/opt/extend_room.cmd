mir extend_room.zyl
