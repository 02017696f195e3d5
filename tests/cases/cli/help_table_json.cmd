help --json
