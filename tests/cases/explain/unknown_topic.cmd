explain expr.nosuch.1
