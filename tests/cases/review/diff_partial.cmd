diff src/old.zyl src/broken_checker.zyl --no-tests
