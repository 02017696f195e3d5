run "../../../../bench/users/ssa.zyl" -- 20
