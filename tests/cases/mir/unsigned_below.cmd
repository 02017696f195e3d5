mir unsigned_below.zyl
