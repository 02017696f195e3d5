effects --json
