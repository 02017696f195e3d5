run --allow unsafe allow/c_getenv.zyl
