card std.args
