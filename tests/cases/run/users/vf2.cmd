run "../../../../bench/users/vf2.zyl" -- 20
