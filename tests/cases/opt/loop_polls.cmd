mir --passes pollfree loop_polls.mir
