run allow/c_getenv.zyl
