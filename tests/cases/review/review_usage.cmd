review --files src/old.zyl
