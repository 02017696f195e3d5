check main.zyl
