run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --filter add outcomes.zyl
