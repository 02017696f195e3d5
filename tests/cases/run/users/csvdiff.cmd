run "../../../../bench/users/csvdiff.zyl" -- 300
