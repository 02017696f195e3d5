explain expr.loop.4
