run "../../../../bench/users/qr.zyl" 20
