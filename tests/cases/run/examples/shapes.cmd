run "../../../../examples/shapes.zyl"
