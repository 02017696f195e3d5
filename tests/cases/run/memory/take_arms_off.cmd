run take_arms.zyl
