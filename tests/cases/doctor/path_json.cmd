doctor --json --path
