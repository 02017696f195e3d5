run --timeout 600000 timeout_sleeps.zyl
