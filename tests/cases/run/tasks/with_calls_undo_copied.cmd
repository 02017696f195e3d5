run with_calls_undo.zyl
