ask src/shop.zyl what calls save
