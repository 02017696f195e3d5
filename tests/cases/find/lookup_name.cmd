ask pad_left
