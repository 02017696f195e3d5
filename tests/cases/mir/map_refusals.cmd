mir map_refusals.zyl
