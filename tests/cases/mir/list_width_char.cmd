mir list_width_char.zyl
