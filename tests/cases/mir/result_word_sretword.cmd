mir result_word.zyl
