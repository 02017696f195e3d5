check --no-fix clean.zyl
