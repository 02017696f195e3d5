task x
