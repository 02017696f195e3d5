check --no-fix --budget 5 src/two_errors.zyl
