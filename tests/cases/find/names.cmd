ask std pad_left str.words
