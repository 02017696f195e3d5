run with_get_copies.zyl
