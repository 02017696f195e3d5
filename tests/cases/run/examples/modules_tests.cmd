check --no-fix --tests "../../../../examples/modules"
