run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --fuzz adds outcomes.zyl
