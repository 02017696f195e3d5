load implicit/main.zyl
