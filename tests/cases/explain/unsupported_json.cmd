explain bootstrap.unsupported --json
