check --no-fix $(rm -rf "$ZYL_ROOT/.native/case-cache/tests_cached"; ZYL_CACHE_DIR="$ZYL_ROOT/.native/case-cache/tests_cached" "$EXE" check tests_cached.zyl >/dev/null 2>&1) tests_cached.zyl
