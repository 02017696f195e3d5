run err_words_apart.zyl
