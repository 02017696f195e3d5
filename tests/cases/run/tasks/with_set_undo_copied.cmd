run with_set_undo.zyl
