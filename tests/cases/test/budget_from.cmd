test --from 2 outcomes.zyl
