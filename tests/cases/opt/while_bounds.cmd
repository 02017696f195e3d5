mir --passes whilebounds while_bounds.mir
