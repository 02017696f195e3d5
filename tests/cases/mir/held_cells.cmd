mir held_cells.zyl
