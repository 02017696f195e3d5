run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" --allow all --filter starts_denied sandbox.zyl
