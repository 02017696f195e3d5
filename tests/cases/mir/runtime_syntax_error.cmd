mir hello.zyl rt_broken
