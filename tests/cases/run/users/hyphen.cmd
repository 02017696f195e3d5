run "../../../../bench/users/hyphen.zyl" -- 2000
