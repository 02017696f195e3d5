check --no-fix module_fixes
