mir --passes reuse list_reused_cold.mir
