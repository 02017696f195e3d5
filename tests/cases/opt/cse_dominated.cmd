mir --passes fold cse_dominated.mir
