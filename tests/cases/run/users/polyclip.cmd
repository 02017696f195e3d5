run "../../../../bench/users/polyclip.zyl" 20
