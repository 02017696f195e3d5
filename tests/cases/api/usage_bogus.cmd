api --bogus src/shapes.zyl
