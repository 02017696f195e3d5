run "../../../../bench/users/chip8.zyl" -- 200000
