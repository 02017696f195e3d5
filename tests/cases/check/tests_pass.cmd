check --no-fix $(rm -rf "$ZYL_ROOT/.native/case-cache/tests_pass") tests_pass.zyl
