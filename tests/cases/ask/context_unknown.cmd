context src/shop.zyl nosuch
