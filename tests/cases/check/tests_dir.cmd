check --no-fix tests_dir
