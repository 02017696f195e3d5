card std.fs
