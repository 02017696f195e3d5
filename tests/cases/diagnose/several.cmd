diagnose clean.zyl with.zyl clean.zyl
