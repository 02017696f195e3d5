run case_words.zyl
