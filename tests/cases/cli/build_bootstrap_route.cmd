build a.zyl rt
