check --no-fix --deny fs effects_main.zyl
