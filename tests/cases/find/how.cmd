ask how read file lines
