run auto_guard.zyl
