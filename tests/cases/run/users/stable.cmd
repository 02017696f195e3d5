run "../../../../bench/users/stable.zyl" -- 200
