ask how count words
