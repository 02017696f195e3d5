ask src/shop.zyl --affected --against src/nothing.zyl
