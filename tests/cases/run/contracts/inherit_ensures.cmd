run inherit/main.zyl
