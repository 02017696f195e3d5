explain expr.call.2 --json
