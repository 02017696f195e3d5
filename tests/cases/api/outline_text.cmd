api --pretty --text src/shapes.zyl
