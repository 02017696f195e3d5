check --no-fix $(rm -rf "$ZYL_ROOT/.native/case-cache/tests_fail") tests_fail.zyl
