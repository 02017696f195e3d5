run match_temps.zyl
