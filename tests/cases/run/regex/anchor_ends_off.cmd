run anchor_ends.zyl
