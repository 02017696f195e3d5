run float_text_layouts.zyl
