check-program clean.zyl
