run trait_modules/main.zyl
