run args.zyl -- -- --flag
