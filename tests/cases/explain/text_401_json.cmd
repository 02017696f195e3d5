explain expr.bind.8 --json
