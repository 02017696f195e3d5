run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --json timeout_printed.zyl
