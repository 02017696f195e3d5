explain nosuch.word
