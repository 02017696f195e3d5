run module_named_rt/main.zyl
