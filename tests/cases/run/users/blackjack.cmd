run "../../../../bench/users/blackjack.zyl" -- 20000
