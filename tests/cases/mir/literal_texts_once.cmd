mir ../run/text/literal_texts_once.zyl
