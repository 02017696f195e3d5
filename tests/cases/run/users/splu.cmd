run "../../../../bench/users/splu.zyl" -- 2000
