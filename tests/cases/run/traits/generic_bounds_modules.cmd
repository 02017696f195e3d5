run generic_bounds_modules/main.zyl
