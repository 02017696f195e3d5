help a b
