run --trace missing.zyl
