check --json tests_fail.zyl
