run --timeout 3600000 timeout_sleeps.zyl
