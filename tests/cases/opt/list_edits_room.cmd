mir list_edits_room.zyl
