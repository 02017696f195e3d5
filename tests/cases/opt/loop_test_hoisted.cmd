mir --passes hoisttests small_calls.mir
