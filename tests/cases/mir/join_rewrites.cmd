mir join_rewrites.zyl
