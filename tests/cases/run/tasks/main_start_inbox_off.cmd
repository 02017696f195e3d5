run main_start_inbox.zyl
