context --json src/shop.zyl save
