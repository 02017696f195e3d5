check --no-fix $("$EXE" check tests_cached.zyl >/dev/null 2>&1) tests_cached.zyl
