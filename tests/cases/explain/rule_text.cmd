explain expr.bind.4
