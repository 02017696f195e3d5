explain --json expr.bind.4
