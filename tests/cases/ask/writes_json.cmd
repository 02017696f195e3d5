ask src/shop.zyl --json who writes field total
