run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --filter deeper left
