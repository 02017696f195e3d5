mir result_words.zyl
