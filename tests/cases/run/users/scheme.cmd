run "../../../../bench/users/scheme.zyl" -- 1
