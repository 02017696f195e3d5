run from_module
