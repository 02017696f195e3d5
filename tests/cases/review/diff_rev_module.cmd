diff --rev HEAD shapes.zyl
