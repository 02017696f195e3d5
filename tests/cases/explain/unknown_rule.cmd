explain expr.bind.99
