check --no-fix tests_off.zyl
