api src/shapes.zyl src/empty.zyl
