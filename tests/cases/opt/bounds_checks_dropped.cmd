mir --passes bce bounds_checks_dropped.mir
