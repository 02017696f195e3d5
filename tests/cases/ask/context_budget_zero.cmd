context src/shop.zyl save --budget 0
