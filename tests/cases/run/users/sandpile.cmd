run "../../../../bench/users/sandpile.zyl" -- 6
