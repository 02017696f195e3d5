run module_only/main.zyl
