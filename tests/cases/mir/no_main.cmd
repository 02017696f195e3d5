mir no_main.zyl
