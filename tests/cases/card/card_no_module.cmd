api --card --module nope app
