load missing.zyl empty
