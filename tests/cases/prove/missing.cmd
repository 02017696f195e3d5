prove missing.zyl
