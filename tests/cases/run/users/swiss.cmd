run "../../../../bench/users/swiss.zyl" 3
