run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" fixture_failures
