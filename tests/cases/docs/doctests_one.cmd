doctests d.zyl
