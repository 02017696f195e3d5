run std_allow_swaps.zyl part 1 3
