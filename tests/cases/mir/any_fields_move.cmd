mir any_fields_move.zyl
