api --card app --budget 135
