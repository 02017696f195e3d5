run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" property.zyl
