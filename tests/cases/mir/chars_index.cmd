mir ../run/text/chars_index.zyl
