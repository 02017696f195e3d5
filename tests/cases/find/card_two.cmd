card a b
