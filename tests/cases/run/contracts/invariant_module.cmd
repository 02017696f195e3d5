run invariant_module/main.zyl
