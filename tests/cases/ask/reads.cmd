ask src/shop.zyl who reads total
