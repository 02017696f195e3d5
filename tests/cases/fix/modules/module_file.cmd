fix geo/shapes.zyl
