fix --migrate new
