run enum_try_walk.zyl
