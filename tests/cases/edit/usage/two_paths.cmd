edit a.zyl b.zyl
