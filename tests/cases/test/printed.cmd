run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" ./printing
