mv f M
