load multi/main.zyl
