run "$ZYL_ROOT/tools/zyltest/zyltest.zyl" left/kit/deep/deep.zyl
