ask src/shop.zyl which tests reach add
