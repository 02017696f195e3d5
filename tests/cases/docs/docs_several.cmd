docs c.zyl none.zyl
