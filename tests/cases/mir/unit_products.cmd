mir unit_products.zyl
