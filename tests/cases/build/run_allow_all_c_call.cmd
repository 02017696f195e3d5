run --allow all allow/c_getenv.zyl
