run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" one_core/tasks.zyl
