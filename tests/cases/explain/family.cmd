explain expr
