prepare a.zyl b.zyl
