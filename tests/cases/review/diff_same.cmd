diff src/old.zyl src/old.zyl --no-tests
