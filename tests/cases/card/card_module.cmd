api --card --module net app
