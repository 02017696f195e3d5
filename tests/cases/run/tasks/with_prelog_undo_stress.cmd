run with_prelog_undo.zyl
