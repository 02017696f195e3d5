run "../../../../bench/users/qrfit.zyl" -- 60
