run "../../../../examples/hello.zyl"
