run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --mutate outcomes.zyl
