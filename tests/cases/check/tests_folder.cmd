check --no-fix tests_folder
