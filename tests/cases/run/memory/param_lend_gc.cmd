run param_lend.zyl
