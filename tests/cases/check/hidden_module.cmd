check --no-fix hidden_module
