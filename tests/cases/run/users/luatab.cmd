run "../../../../bench/users/luatab.zyl" -- 5
