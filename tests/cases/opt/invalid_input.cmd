mir --passes fold invalid_input.mir
