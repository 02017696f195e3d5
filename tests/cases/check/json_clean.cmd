check --json clean.zyl
