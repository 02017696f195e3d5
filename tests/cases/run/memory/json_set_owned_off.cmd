run json_set_owned.zyl
