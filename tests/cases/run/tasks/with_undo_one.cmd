run with_undo.zyl
