ask src/shop.zyl --json who reads total
