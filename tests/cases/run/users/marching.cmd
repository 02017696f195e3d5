run "../../../../bench/users/marching.zyl" -- 200
