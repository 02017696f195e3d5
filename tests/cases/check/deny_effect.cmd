check --deny io clean.zyl
