ask src/shop.zyl --json what calls save
