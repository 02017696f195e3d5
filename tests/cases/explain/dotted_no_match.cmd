explain expr.zebra
