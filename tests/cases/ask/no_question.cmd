ask src/shop.zyl
