check --no-fix $(rm -rf "$ZYL_ROOT/.native/case-cache/tests_off") tests_off.zyl
