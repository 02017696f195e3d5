run generic_module/main.zyl
