ask src/shop.zyl --affected --against src/shop_old.zyl
