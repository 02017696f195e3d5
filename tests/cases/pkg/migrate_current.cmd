fix --migrate cur
