run extend_plain_words.zyl
