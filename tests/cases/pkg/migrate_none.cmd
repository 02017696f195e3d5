fix --migrate
