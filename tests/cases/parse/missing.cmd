parse missing.zyl
