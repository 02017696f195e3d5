doctor --path
