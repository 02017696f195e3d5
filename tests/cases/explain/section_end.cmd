explain expr.bind.5
