api --diff src/v1.zyl src/v2.zyl
