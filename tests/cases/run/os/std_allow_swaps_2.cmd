run std_allow_swaps.zyl part 2 3
