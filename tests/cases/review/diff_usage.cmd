diff src/old.zyl
