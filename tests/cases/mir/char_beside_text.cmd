mir char_beside_text.zyl
