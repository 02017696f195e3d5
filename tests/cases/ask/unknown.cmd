ask src/shop.zyl where is nosuch
