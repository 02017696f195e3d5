diagnose clean.zyl clean.zyl
