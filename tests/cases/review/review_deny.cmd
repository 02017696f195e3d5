review --files src/old.zyl src/new.zyl --deny-new
