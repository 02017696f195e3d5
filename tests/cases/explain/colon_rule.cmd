explain expr.bind.10
