review --files src/old.zyl src/new.zyl --budget 5
