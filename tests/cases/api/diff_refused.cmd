api --diff src/v1.zyl src/broken.zyl
