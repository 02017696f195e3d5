ask src/shop.zyl --json where is Cart
