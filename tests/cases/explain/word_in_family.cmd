explain std.split
