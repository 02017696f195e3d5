mir text_find.zyl
