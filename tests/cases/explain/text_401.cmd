explain expr.bind.8
