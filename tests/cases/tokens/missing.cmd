tokens missing.zyl
