context src/shop.zyl
