ask how
