run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --allow all c_call.zyl
