mir ../run/collections/extend_plain_words.zyl
