explain expr.call.2
