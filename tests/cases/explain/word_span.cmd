explain split
