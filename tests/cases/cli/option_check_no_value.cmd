check --allow
