run "../../../../examples/files.zyl"
