run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --fuzz near_points property.zyl
