mir opt_cells.zyl
