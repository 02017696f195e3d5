run "../../../../bench/users/tcpsim.zyl" 1
