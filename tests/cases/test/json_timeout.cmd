run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --json --filter hangs outcomes.zyl
