ask src/shop.zyl --json who uses Cart
