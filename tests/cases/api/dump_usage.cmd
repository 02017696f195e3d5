api --tokens src/shapes.zyl src/empty.zyl
