doctor --json
