fix clean.zyl
