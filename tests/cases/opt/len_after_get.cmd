mir --passes whilebounds len_after_get.mir
