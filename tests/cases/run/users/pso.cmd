run "../../../../bench/users/pso.zyl" -- 40
