fmt bad.zyl
