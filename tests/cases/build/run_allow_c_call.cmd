run --allow env allow/c_getenv.zyl
