mir enum_words.zyl
