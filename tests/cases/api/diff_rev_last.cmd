api --diff src/v1.zyl --rev
