explain expr.bind.99 --json
