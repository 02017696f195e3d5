api --card --json app
