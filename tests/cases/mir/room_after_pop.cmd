mir room_after_pop.zyl
