prepare --timeout 0 a.zyl
