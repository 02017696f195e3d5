run "../../../../bench/users/anomaly.zyl" -- 3000
