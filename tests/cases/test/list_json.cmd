run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --list --json docs.zyl
