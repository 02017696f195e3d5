run defer_with_undo.zyl
