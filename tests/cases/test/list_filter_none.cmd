run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --list --filter no_such_test outcomes.zyl
