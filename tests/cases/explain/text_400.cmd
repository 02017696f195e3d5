explain expr.bind.7
