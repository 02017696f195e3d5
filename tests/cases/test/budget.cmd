test --budget 40 outcomes.zyl
