explain expr.call.3
