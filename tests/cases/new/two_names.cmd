new a b
