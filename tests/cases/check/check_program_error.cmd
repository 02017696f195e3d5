check-program no_main.zyl
