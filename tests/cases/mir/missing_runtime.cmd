mir hello.zyl no_such_rt
