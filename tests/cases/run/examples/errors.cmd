run "../../../../examples/errors.zyl"
