mir walk_in_place.zyl
