run x.zyl
