run with_lists_undo.zyl
