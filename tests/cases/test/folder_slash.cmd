run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" folder_root/
