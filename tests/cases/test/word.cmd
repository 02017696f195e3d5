test --filter adds outcomes.zyl
