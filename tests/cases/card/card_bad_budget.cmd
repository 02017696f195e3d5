api --card --budget 0 app
