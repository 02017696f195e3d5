run "../../../../bench/users/grundy.zyl" -- 600
