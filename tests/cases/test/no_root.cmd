run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" no_root
