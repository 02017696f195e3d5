fmt missing.zyl clean.zyl
