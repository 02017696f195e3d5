check cycle/c1
