explain std.io --json
