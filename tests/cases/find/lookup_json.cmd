ask --json pad_left
