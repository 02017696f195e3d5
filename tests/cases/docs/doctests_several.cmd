doctests d.zyl none.zyl
