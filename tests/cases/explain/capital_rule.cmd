explain Expr.bind.9
