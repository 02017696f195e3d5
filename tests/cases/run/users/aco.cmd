run "../../../../bench/users/aco.zyl" -- 12
