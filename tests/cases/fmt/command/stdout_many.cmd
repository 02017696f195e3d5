fmt --stdout b.zyl clean.zyl
