run gather_chunk_room.zyl
