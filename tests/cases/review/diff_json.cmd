diff --json src/old.zyl src/new.zyl --no-tests
