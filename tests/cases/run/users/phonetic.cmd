run "../../../../bench/users/phonetic.zyl" -- 5000
