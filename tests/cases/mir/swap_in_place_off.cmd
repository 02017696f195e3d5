mir swap_in_place.zyl
