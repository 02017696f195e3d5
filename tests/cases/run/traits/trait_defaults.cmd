run trait_defaults/main.zyl
