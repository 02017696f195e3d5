ask src/shop.zyl what does main call
