run "../../../../bench/users/chem.zyl" -- 4
