explain splitting --json
