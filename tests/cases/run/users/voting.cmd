run "../../../../bench/users/voting.zyl" -- 300
