run generic_modules_alias/main.zyl
