run std_allow_swaps.zyl part 0 3
