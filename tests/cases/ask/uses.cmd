ask src/shop.zyl who uses Cart
