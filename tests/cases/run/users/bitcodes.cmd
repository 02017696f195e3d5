run "../../../../bench/users/bitcodes.zyl" -- 40
