explain .io
