run "../../../../bench/users/binpack.zyl" 4
