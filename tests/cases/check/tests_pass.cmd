check --no-fix tests_pass.zyl
