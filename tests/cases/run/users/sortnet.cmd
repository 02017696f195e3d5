run "../../../../bench/users/sortnet.zyl" -- 12
