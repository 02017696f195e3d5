check app/main.zyl
