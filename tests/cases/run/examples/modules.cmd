run "../../../../examples/modules"
