api --symbols src/shapes.zyl
