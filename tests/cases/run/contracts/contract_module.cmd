run contract_module/main.zyl
