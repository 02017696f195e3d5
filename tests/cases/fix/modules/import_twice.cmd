fix main.zyl
