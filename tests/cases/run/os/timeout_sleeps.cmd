run --timeout 60000 timeout_sleeps.zyl
