run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --filter near_points property.zyl
