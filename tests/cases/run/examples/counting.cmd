run "../../../../examples/counting.zyl"
