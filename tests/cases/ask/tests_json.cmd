ask src/shop.zyl --json which tests reach add
