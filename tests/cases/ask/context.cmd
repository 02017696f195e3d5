context src/shop.zyl save
