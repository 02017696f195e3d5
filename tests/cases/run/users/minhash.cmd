run "../../../../bench/users/minhash.zyl" -- 200
