ask src/shop.zyl tell me about main
