ask std --json words
