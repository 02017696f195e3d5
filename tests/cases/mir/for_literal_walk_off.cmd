mir for_literal_walk.zyl
