review --json --files src/old.zyl src/new.zyl
