run with_fields_undo.zyl
