mir --passes purefirst repeat_calls_first.mir
