mir --passes leafprims addr_chains.mir
