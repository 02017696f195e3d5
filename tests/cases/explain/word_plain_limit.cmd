explain splitting
