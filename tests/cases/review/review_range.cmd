review a..b..c
