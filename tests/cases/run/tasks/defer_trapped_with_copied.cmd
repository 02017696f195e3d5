run defer_trapped_with.zyl
