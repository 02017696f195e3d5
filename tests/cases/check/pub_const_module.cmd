check --no-fix main.zyl
