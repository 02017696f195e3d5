mir reserve_fail.zyl
