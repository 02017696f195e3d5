check --no-fix $(rm -rf "$ZYL_ROOT/.native/case-cache/tests_dir") tests_dir
