check clean.zyl no_main.zyl
