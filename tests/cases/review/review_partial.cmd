review --files src/old.zyl src/broken_checker.zyl --deny-new
