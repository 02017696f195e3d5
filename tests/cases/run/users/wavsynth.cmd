run "../../../../bench/users/wavsynth.zyl" -- 2
