check --no-fix module_methods
