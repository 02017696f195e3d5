run main_start_owed.zyl
