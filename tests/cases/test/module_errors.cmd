run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" error_types_prog/main.zyl
