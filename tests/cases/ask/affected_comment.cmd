ask src/shop.zyl --affected --against src/shop_comment.zyl --json
