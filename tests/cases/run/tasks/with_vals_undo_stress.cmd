run with_vals_undo.zyl
