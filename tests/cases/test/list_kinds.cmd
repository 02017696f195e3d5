run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --list property.zyl
