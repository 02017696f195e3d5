api --card --json app --budget 10
