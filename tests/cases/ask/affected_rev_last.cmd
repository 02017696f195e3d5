ask src/shop.zyl --affected --rev
