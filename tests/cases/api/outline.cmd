api src/shapes.zyl
