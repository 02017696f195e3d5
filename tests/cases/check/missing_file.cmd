check missing.zyl
