api --card --index app
