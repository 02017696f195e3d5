docs c.zyl
