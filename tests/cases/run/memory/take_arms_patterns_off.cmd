run take_arms_patterns.zyl
