check undeclared/app
