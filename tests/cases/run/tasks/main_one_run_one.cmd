run main_one_run.zyl
