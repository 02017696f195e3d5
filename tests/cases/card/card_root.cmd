api --card --module '(root)' app
