context src/shop.zyl add --budget 30
