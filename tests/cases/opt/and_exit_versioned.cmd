mir --passes bce and_exit_versioned.mir
