run main_doze.zyl
