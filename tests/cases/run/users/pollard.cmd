run "../../../../bench/users/pollard.zyl" -- 40
