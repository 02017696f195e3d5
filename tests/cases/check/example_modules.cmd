check --no-fix "../../../examples/modules"
