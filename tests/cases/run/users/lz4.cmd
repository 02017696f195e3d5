run "../../../../bench/users/lz4.zyl" 1
