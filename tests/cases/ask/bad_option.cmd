ask src/shop.zyl --bogus what calls save
