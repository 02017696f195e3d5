run "../../../../bench/users/rsync.zyl" -- 200000
