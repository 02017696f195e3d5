check --no-fix tests_fail.zyl
