check --no-fix type_value_prog/main.zyl
