mir missing.zyl
