api --card app --budget 10
