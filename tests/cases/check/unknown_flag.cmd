check --frobnicate clean.zyl
