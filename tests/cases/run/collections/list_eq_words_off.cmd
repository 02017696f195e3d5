run list_eq_words.zyl
