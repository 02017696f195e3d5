api --diff src/shapes.zyl src/shapes.zyl
