api --text --pretty src/lib.zyl
