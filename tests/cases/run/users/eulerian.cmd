run "../../../../bench/users/eulerian.zyl" -- 8
