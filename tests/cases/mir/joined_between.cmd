mir joined_between.zyl
