mir --passes stackify record_on_stack.mir
