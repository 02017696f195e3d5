run "../../../../bench/users/png.zyl" 24
