mir reserve_tail.zyl
