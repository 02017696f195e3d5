check --no-fix imported_names
