run "../../../../bench/users/odes.zyl" -- 2
