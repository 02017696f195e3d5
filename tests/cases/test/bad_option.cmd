run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --frob outcomes.zyl
