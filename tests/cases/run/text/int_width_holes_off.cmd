run int_width_holes.zyl
