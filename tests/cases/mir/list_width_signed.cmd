mir list_width_signed.zyl
