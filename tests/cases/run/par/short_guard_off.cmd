run short_guard.zyl
