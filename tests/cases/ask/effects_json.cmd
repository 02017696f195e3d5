ask src/shop.zyl which effects reach main --json
