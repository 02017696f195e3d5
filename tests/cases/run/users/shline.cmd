run "../../../../bench/users/shline.zyl" -- 200
