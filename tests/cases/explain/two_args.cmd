explain expr.bind.4 expr.bind.5
