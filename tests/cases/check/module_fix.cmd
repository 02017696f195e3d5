check geo/shapes.zyl
