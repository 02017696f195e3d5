check --no-fix module_builtin_names/main.zyl
