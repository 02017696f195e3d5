run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --filter no_such_test outcomes.zyl
