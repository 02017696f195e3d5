mir opt_pure_text.zyl
