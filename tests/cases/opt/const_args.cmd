mir --passes constargs const_args.mir
