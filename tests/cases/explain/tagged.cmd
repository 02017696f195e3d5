explain expr.call.4 --json
