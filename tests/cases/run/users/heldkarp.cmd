run "../../../../bench/users/heldkarp.zyl" -- 10
