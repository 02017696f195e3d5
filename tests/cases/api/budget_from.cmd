check --no-fix --budget 5 --from 1 src/two_errors.zyl
