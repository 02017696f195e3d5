ask src/shop.zyl "where is Cart"
