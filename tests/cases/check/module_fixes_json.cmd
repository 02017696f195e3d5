check --json module_fixes
