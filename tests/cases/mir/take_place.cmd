mir ../run/memory/take_place.zyl
