run "../../../../bench/users/countdown.zyl" -- 4
