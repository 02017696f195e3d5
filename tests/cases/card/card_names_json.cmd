api --card app --budget 230 --json
