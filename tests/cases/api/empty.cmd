api src/empty.zyl
