run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --json --filter adds --filter wrong_sum --filter traps outcomes.zyl
