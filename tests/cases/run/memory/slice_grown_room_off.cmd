run slice_grown_room.zyl
