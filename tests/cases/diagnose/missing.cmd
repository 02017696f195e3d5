diagnose clean.zyl nothing-here.zyl with.zyl
