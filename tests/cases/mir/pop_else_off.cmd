mir pop_else.zyl
