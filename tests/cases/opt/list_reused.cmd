mir --passes reuse list_reused.mir
