ask src/shop.zyl who writes field total
