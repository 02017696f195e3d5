build missing.zyl rt
