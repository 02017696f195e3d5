check --no-fix impl_twice_files
