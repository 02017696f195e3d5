ask read a file line by line
