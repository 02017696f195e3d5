api --card app
