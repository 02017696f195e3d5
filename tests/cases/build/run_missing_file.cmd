run missing.zyl --no-attach
