explain Std.IO.
