diff src/old.zyl --rev
