run in_module/main.zyl
