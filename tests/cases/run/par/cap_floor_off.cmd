run cap_floor.zyl
