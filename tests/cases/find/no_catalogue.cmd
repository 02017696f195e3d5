ask std words
