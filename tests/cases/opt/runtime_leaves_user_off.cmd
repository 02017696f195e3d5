mir --passes rtleaves runtime_leaves.mir
