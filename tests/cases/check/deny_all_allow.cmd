check --deny all --allow net clean.zyl
