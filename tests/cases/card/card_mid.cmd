api --card app --budget 200
