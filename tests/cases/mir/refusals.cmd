mir refusals.zyl
