edit a.zyl --frob
