check --no-fix module_trait_value/main.zyl
