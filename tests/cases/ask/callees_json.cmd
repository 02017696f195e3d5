ask src/shop.zyl --json what does main call
